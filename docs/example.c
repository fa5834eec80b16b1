/* The wobix library in use: an XM module rendered to a WAV file, as
 * `wobix-xm render --rate RATE` writes it (16-bit stereo, to the song's
 * natural end), and the same for two modules at once, each with its own
 * player on its own thread.
 *
 *   example [--rate RATE] IN.xm OUT.wav
 *   example [--rate RATE] IN1.xm OUT1.wav IN2.xm OUT2.wav     (two threads)
 *
 * Build it with pkg-config or CMake (docs/library.md):
 *   cc example.c $(pkg-config --cflags --libs wobix) -o example
 */
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wobix/wobix.h>

enum { kBlockFrames = 4096 };

/* One render: what a thread is given and what it reports back. */
typedef struct Job {
    const char* input;
    const char* output;
    int32_t rate;
    char error[512];
} Job;

/* The whole file in memory (the player reads modules from memory). */
static void* ReadFile(const char* path, size_t* size, char* error, size_t errorSize) {
    FILE* file = fopen(path, "rb");
    if (!file) {
        snprintf(error, errorSize, "cannot open %s", path);
        return NULL;
    }
    size_t capacity = 1 << 16, used = 0;
    unsigned char* bytes = malloc(capacity);
    while (bytes) {
        used += fread(bytes + used, 1, capacity - used, file);
        if (used < capacity) break;
        unsigned char* grown = realloc(bytes, capacity * 2);
        if (!grown) {
            free(bytes);
            bytes = NULL;
            break;
        }
        bytes = grown;
        capacity *= 2;
    }
    int failed = ferror(file);
    fclose(file);
    if (!bytes || failed) {
        free(bytes);
        snprintf(error, errorSize, failed ? "cannot read %s" : "out of memory reading %s", path);
        return NULL;
    }
    *size = used;
    return bytes;
}

/* A little-endian number of `count` bytes. */
static void PutLittleEndian(unsigned char* at, uint32_t value, int count) {
    for (int i = 0; i < count; i++) at[i] = (unsigned char)(value >> (8 * i));
}

/* The 44-byte header of a 16-bit stereo PCM WAV file. */
static void WavHeader(unsigned char header[44], int32_t rate, uint32_t dataBytes) {
    memcpy(header, "RIFF", 4);
    PutLittleEndian(header + 4, 36 + dataBytes, 4);
    memcpy(header + 8, "WAVEfmt ", 8);
    PutLittleEndian(header + 16, 16, 4);
    PutLittleEndian(header + 20, 1, 2); /* PCM */
    PutLittleEndian(header + 22, 2, 2); /* stereo */
    PutLittleEndian(header + 24, (uint32_t)rate, 4);
    PutLittleEndian(header + 28, (uint32_t)rate * 4, 4);
    PutLittleEndian(header + 32, 4, 2);  /* bytes per frame */
    PutLittleEndian(header + 34, 16, 2); /* bits per sample */
    memcpy(header + 36, "data", 4);
    PutLittleEndian(header + 40, dataBytes, 4);
}

/* Renders job->input into job->output; on failure job->error says why. The
 * frames are written as they come (little-endian, as on every machine the
 * library runs on), and the header's sizes are filled in at the end. */
static void* Render(void* argument) {
    Job* job = argument;
    size_t size = 0;
    void* module = ReadFile(job->input, &size, job->error, sizeof job->error);
    if (!module) return job;
    char why[256];
    wobix_player* player = wobix_open(module, size, job->rate, why, sizeof why);
    free(module); /* the player keeps what it needs */
    if (!player) {
        snprintf(job->error, sizeof job->error, "%s: %s", job->input, why);
        return job;
    }
    FILE* out = fopen(job->output, "wb");
    if (!out) {
        snprintf(job->error, sizeof job->error, "cannot write %s", job->output);
        wobix_close(player);
        return job;
    }
    unsigned char header[44] = {0};
    fwrite(header, 1, sizeof header, out);
    int16_t frames[kBlockFrames * 2];
    uint64_t total = 0;
    for (;;) {
        size_t got = wobix_render_s16(player, frames, kBlockFrames);
        if (got > 0 && fwrite(frames, 4, got, out) != got) break;
        total += got;
        if (got < kBlockFrames) break; /* the song's end */
    }
    wobix_close(player);
    WavHeader(header, job->rate, (uint32_t)(total * 4));
    if (ferror(out) || fseek(out, 0, SEEK_SET) != 0 || fwrite(header, 1, sizeof header, out) != sizeof header)
        snprintf(job->error, sizeof job->error, "cannot write %s", job->output);
    if (fclose(out) != 0 && !job->error[0]) snprintf(job->error, sizeof job->error, "cannot write %s", job->output);
    return job;
}

int main(int argc, char** argv) {
    int32_t rate = 44100;
    int first = 1;
    if (argc > 2 && strcmp(argv[1], "--rate") == 0) {
        rate = atoi(argv[2]);
        first = 3;
    }
    int pairs = (argc - first) / 2;
    if ((argc - first) % 2 != 0 || pairs < 1 || pairs > 2 || rate <= 0) {
        fprintf(stderr, "usage: %s [--rate RATE] IN.xm OUT.wav [IN2.xm OUT2.wav]   (wobix %s)\n", argv[0],
                wobix_version());
        return 2;
    }
    Job jobs[2];
    memset(jobs, 0, sizeof jobs);
    for (int i = 0; i < pairs; i++) {
        jobs[i].input = argv[first + 2 * i];
        jobs[i].output = argv[first + 2 * i + 1];
        jobs[i].rate = rate;
    }
    if (pairs == 1) {
        Render(&jobs[0]);
    } else {
        /* Two players on two threads: each thread owns its player alone. */
        pthread_t threads[2];
        int started[2] = {0, 0};
        for (int i = 0; i < 2; i++) started[i] = pthread_create(&threads[i], NULL, Render, &jobs[i]) == 0;
        for (int i = 0; i < 2; i++) {
            if (started[i])
                pthread_join(threads[i], NULL);
            else
                Render(&jobs[i]); /* no thread to be had: here instead */
        }
    }
    int status = 0;
    for (int i = 0; i < pairs; i++) {
        if (jobs[i].error[0]) {
            fprintf(stderr, "example: %s\n", jobs[i].error);
            status = 1;
        }
    }
    return status;
}
