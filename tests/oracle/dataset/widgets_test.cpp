#include "dataset_fixture.h"
