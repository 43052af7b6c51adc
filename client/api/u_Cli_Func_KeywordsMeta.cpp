/*
 * Defines the shared pointer to the keywords' key/value accessor, initially null.
 */
#include "u_Cli_Func_KeywordsMeta.h"

TXqvKeywordsMeta* XqvKeywordsMeta = nullptr;
