// The one application object of the program; the framework's main finds it.
#include "app.h"

CQuorvinApp theApp;
