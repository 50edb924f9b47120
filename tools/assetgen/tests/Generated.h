#pragma once
// One generation of the data for the whole test program: drawing everything takes a while
// under the sanitizers.
#include "tools/assetgen/Generator.h"

const vtn::assetgen::GeneratedData& Generated();
