// Export control: the library is built with hidden visibility; only what is
// marked CALVETTA_API is exported.
#ifndef CALVETTA_API_H
#define CALVETTA_API_H

#define CALVETTA_API __attribute__((visibility("default")))
// A member of an exported class that stays inside the library.
#define CALVETTA_LOCAL __attribute__((visibility("hidden")))

#endif
