#pragma once
// How the process hands memory back to the system.

namespace ns {

// Saving and opening a large document make and drop buffers of tens of megabytes each time.
// By default the C library returns blocks that large to the system as soon as they are
// freed, so the next save or open pays again for every fresh page (zeroed and mapped by the
// kernel, which on some machines costs as much as the work itself). The application keeps
// such memory for reuse instead; what it holds stays bounded by its largest document.
// Call once, early in main().
void keepFreedMemoryForReuse();

} // namespace ns
