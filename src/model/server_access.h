#pragma once
// Moved: the server access lives in net/server_access.h. Kept for code not yet moved.
#include "net/server_access.h"
