/*
 * Turns the node number of a run into decimal text.
 */
#include "app/run_context.h"

std::string NodeText(const RunContext& run) { return std::to_string(run.NodeNumber); }
