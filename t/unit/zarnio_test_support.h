// Helpers shared by the layer-system tests.
#ifndef ZARNIO_TEST_SUPPORT_H
#define ZARNIO_TEST_SUPPORT_H

#include <functional>
#include <string>
#include <vector>

extern int zio_despatch_calls;

// A death-test pattern matching a croak message literally.
std::string zio_re(const std::string &msg);
// Turns the warnings of the layer category on or off.
void zio_warnings_on(bool on);
// What fn writes on the standard-error descriptor (warnings go there).
std::string zio_stderr_of(const std::function<void()> &fn);
// Closes every handle and forgets the layer lists, as interpreter exit does.
void zio_reset();
// Layer names of a handle, top first.
std::vector<std::string> zio_layer_names(ZarnIO *f);
std::string zio_tmpname(const char *tag);

#endif
