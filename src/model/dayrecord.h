#pragma once
// The day record moved to net/dayrecord.h (the record of the files and the wire).
#include "net/dayrecord.h"
