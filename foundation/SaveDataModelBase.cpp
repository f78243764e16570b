#include "foundation/SaveDataModelBase.h"
