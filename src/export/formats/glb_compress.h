#pragma once
// A glb file made small for delivery (`--compress`). Every triangle mesh is
// put in the order the GPU's caches like best (meshoptimizer's vertex cache
// and vertex fetch order), its vertices stored in fewer bits
// (KHR_mesh_quantization: 16-bit positions on one grid for the whole file,
// undone by a scale and offset on the nodes; 8-bit normals and tangents) and
// then packed by meshoptimizer's codecs (EXT_meshopt_compression). Both
// extensions are required: the file has no uncompressed copy of the meshes,
// so a reader without them cannot draw it. Pictures and everything else of
// the plain file stay as they are.
//
// What is lost is below what the model shows: a point moves by at most half
// a step of a grid of 65,535 steps across the tree, and the bark's texture
// coordinates, which grow to hundreds of wraps along a thin twig, keep 16
// significant bits each, so the picture slides on the bark by about as
// much as the points move. The leaves' coordinates, all within the
// picture, take 16-bit steps across it.
//
// The compressed file is made from the whole plain one in memory, unlike
// the plain writer, which streams.

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace vimble {

// The compressed form of the glb file `plain` (a whole file's bytes, as the
// glb writer makes them). The same bytes in give the same bytes out. Throws
// Error for bytes that are no glb file or hold what this does not compress
// (anything but triangle lists, attributes that are not floats, sparse or
// morphed meshes, a file compressed already), and PlantCancelled when
// `cancel` is set.
std::string compressGlb(std::string_view plain, const std::atomic<bool>* cancel = nullptr);

// Writes `file_name` safely (as SafeFileWriter does) as the compressed form
// of the plain glb file that `write_plain` writes into the file name it is
// given: a scratch file in a hidden folder beside the target (or in the
// system's temporary folder for a pipe or a device), which is removed
// afterwards, on failure too, and by a signal's clean-up. Throws Error.
void writeCompressedGlb(const std::string& file_name,
                        const std::function<void(const std::string& plain_file)>& write_plain,
                        const std::atomic<bool>* cancel = nullptr);

}  // namespace vimble
