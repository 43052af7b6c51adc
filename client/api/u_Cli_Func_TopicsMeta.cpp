#include "u_Cli_Func_TopicsMeta.h"

TXqvTopicsMeta* XqvTopicsMeta = nullptr;
