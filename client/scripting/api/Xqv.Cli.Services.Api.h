#pragma once
// The family of the API services (the API utilities, the API styles): a base
// of their own, with no operations.
#include "Xqv.Cli.Services.h"

class IXqvCliServiceApi : public virtual IXqvCliService {};
