// Forwarding name for the AWB input builders, which live in support/awb_input.h (namespace
// vyr3a_test); kept only while tests/fastpath_awb_test.cpp includes this name.
#pragma once

#include "support/awb_input.h"

namespace awb_test = vyr3a_test;
