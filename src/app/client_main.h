#pragma once
// The program orventix: main() runs this. Tests run the same start, with
// `started` called once the main window is shown and before the event loop runs.
#include <functional>

namespace orv {

class TForm1;

int runClient(int argc, char** argv, const std::function<void(TForm1&)>& started = {});

}  // namespace orv
