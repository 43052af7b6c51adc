#include "Xqv.Svr.Services.h"
