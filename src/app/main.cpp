// orventix: the desktop client.
#include "app/client_main.h"

int main(int argc, char** argv) { return orv::runClient(argc, argv); }
