/*
 * Turns the parsed command line into one action, passing on only that action's options; its result
 * becomes the process exit status.
 */
#include "apps/borehole/CommandLine.h"
#include "apps/borehole/GameApp.h"

int main(int argc, char** argv) {
  const borehole::CommandLine command = borehole::ParseCommandLine(argc, argv);
  switch (command.What) {
    case borehole::CommandLine::Kind::Exit:
      return command.ExitCode;
    case borehole::CommandLine::Kind::Prefs:
      return borehole::RunPrefs(command.Prefs);
    case borehole::CommandLine::Kind::Events:
      return borehole::RunEvents(command.Events);
    case borehole::CommandLine::Kind::Run:
      return borehole::RunGame(command.Run);
  }
  // Reached only if What matches no case above.
  return 0;
}
