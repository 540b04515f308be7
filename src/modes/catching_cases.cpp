#include "catching_cases.h"
