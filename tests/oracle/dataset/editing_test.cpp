// TOracleDataSet editing: placeholder for the editing suite.
#include "dataset_fixture.h"
