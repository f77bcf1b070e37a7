// rvqmsg: the sysop's tool for message bases (see rvqmsg.h).
#include <iostream>
#include <string>
#include <vector>

#include "tools/rvqmsg.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return tools::RunRvqmsg(args, std::cout, std::cerr);
}
