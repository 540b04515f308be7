#include "judge_page.h"
