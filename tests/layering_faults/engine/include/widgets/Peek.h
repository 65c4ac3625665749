// A public header of the toolkit reaching input.
#include "input/Keys.h"
