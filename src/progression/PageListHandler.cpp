#include "progression/PageListHandler.h"

#include "level/LevelData.h"
#include "progression/LevelListItem.h"

// The level list's form, compiled once here.
template class PageListHandler<LevelData*, LevelListItem>;
