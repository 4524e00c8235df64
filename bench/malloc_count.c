/* An LD_PRELOAD shim for the goal bench: counts every heap allocation of the process (malloc,
 * calloc, realloc, the aligned forms, so Bullet's, SDL's and the driver's too, not only
 * operator new) and, at exit, appends the count and the peak resident size to the file named by
 * PF_ALLOC_OUT. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdatomic.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);
extern void __libc_free(void*);

static atomic_llong g_count;

void* malloc(size_t n) {
    atomic_fetch_add_explicit(&g_count, 1, memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(size_t a, size_t b) {
    atomic_fetch_add_explicit(&g_count, 1, memory_order_relaxed);
    return __libc_calloc(a, b);
}
void* realloc(void* p, size_t n) {
    atomic_fetch_add_explicit(&g_count, 1, memory_order_relaxed);
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
void* memalign(size_t align, size_t n) {
    atomic_fetch_add_explicit(&g_count, 1, memory_order_relaxed);
    return __libc_memalign(align, n);
}
void* aligned_alloc(size_t align, size_t n) { return memalign(align, n); }
int posix_memalign(void** out, size_t align, size_t n) {
    void* p = memalign(align, n);
    if (!p) return 12; /* ENOMEM */
    *out = p;
    return 0;
}
void* valloc(size_t n) { return memalign((size_t)sysconf(_SC_PAGESIZE), n); }

/* Peak resident set in KiB, from the kernel's own account. */
static long peakKib(void) {
    char buf[4096];
    int fd = open("/proc/self/status", O_RDONLY);
    if (fd < 0) return -1;
    ssize_t len = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (len <= 0) return -1;
    buf[len] = 0;
    const char* hwm = strstr(buf, "VmHWM:");
    return hwm ? strtol(hwm + 6, NULL, 10) : -1;
}

__attribute__((destructor)) static void report(void) {
    const char* path = getenv("PF_ALLOC_OUT");
    if (!path || !*path) return;
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return;
    char line[96];
    int len = snprintf(line, sizeof line, "%lld %ld\n", (long long)atomic_load(&g_count), peakKib());
    if (len > 0) (void)!write(fd, line, (size_t)len);
    close(fd);
}
