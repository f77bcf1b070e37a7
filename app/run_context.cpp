/*
 * Renders the run's 16-bit node number as decimal text, unpadded.
 */
#include "app/run_context.h"

namespace app {

std::string NodeText(const RunContext& run) { return std::to_string(run.NodeNumber); }

}  // namespace app
