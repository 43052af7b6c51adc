#pragma once
// The server's exceptions are shared with the program (core/types).
#include "Xqv.Svr.Remoting.Exceptions.h"
