/*
 * Returns an empty DemoServer whatever date it is given.
 */
#include "demo_plants.h"

namespace orv::server {

DemoServer buildDemo(double) { return {}; }

}  // namespace orv::server
