#include "server/GlobalSetting.h"
