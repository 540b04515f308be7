// The input validator judged on many inputs in one process: the very file
// cubecases writes into packages, its main renamed, run once for each
// input as a judge runs it, with the input file as standard input and
// standard error going to a file of its own.  Starting a program for each
// of thousands of inputs costs far more than judging them (and more again
// under Wine and the sanitizers).
//
//   cubecases_input_validator_batch DIR COUNT
//
// judges DIR/0.in to DIR/<COUNT-1>.in, each with the arguments in
// DIR/<i>.args, one a line, or with none when there is no such file, writes what
// the validator wrote on standard error to DIR/<i>.err and prints its exit
// status, one line an input.  A file that cannot be opened ends the run
// with status 2.
//
// The validator keeps nothing from one run to the next: its state lives in
// main's frame, and each run's standard input is opened afresh.

#define main cubecases_input_validator_main
#include "validator.cpp"
#undef main

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// The arguments of one run, DIR/<i>.args a line each, after the program's name.
static std::vector<std::string> arguments_of(const std::string& path) {
  std::vector<std::string> arguments = {"validator"};
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) arguments.push_back(line);
  return arguments;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DIR COUNT\n", argv[0]);
    return 2;
  }
  const std::string directory = argv[1];
  const long count = std::strtol(argv[2], nullptr, 10);
  for (long at = 0; at < count; ++at) {
    const std::string input = directory + "/" + std::to_string(at) + ".in";
    const std::string reason = directory + "/" + std::to_string(at) + ".err";
    if (std::freopen(input.c_str(), "rb", stdin) == nullptr ||
        std::freopen(reason.c_str(), "w", stderr) == nullptr) {
      std::printf("cannot open %s or %s\n", input.c_str(), reason.c_str());
      return 2;
    }
    std::vector<std::string> arguments =
        arguments_of(directory + "/" + std::to_string(at) + ".args");
    std::vector<char*> validator_argv;
    for (std::string& argument : arguments) validator_argv.push_back(argument.data());
    validator_argv.push_back(nullptr);
    const int status =
        cubecases_input_validator_main(static_cast<int>(arguments.size()), validator_argv.data());
    std::fflush(stderr);
    std::printf("%d\n", status);
  }
  return 0;
}
