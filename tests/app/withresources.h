// Registers the program's resource script; list it first among a fixture's bases so that it
// runs before the fixture's windows are built.
#pragma once

#include "resource.h"
#include "resourcescript.h"

struct WithQuorvinResources {
    WithQuorvinResources() { AfxSetResourceScript(&QuorvinResources()); }
};
