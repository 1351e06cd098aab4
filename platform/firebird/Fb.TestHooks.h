#pragma once
// Fault injection for tests of paths no real server takes on demand. Not for production code.
namespace Fb::TestHooks {

// The next statement prepare on this thread fails once its statement handle exists, while its
// metadata is read.
void FailNextMetadataRead();

}  // namespace Fb::TestHooks
