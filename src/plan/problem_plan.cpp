#include "problem_plan.h"
