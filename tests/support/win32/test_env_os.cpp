#include <stdlib.h>

#include "test_env.h"

void SetTestEnv(const std::string& name, const std::string& value) {
    _putenv_s(name.c_str(), value.c_str());  // an empty value removes the variable
}
