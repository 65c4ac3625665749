// A header of the core: no fault.
#include <vector>
