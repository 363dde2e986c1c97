#pragma once
// The built-in furniture's definition files ("Props/<id>/prop.json"), made from the same
// tables as its pictures: read back by the app's catalog they give every built-in style as
// it stands, and add the surfaces the pictures show that other furniture can stand on (the
// basket's rim).
#include <vector>

#include "props/MacPropDefinition.hpp"

namespace artgen::furniture {

// One definition per built-in tree, wand, mat and accessory, in the catalog's order.
std::vector<nappaw::MacPropDefinition> definitions();

}  // namespace artgen::furniture
