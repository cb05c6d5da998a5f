// Helpers shared by the layer-system tests.
#ifndef ZARNIO_TEST_SUPPORT_H
#define ZARNIO_TEST_SUPPORT_H

#include <functional>
#include <string>
#include <vector>

extern std::string zio_last_croak;
extern std::vector<std::string> zio_warnings;
extern bool zio_warn_layer_on;
extern int zio_despatch_calls;

// Runs fn; true when it croaked, with the message in *msg.
bool zio_croaks(const std::function<void()> &fn, std::string *msg = nullptr);
// Closes every handle and forgets the layer lists, as interpreter exit does.
void zio_reset();
// Layer names of a handle, top first.
std::vector<std::string> zio_layer_names(ZarnIO *f);
std::string zio_tmpname(const char *tag);

#endif
