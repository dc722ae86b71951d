// The SNIA Common HBA API.
#pragma once

#include <ctime> // hbaapi.h uses struct tm without declaring it

#include <hbaapi.h>
