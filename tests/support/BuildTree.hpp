#pragma once
// The build folder the tests were built in, and the files the build makes in it (the app,
// the helper programs, the generated art), named relative to it by the build
// (lumaro_build_tree_paths in cmake/Lumaro.cmake): a compile definition holding the folder
// would make every build of the tree compile the test again.
#include <string>
#include <string_view>

namespace nappaw::testsupport {

// The build folder's absolute path.
std::string buildTree();
// `relative`, a path inside the build folder, as an absolute path.
std::string inBuildTree(std::string_view relative);

}  // namespace nappaw::testsupport
