/*
 * A scripted run of a program, from outside it: preloaded (LD_PRELOAD) into
 * a program that uses SDL 1.2, this library replaces SDL's clock and input
 * so that the run plays the same way on any machine, however fast.
 *
 * - The clock is virtual: SDL_GetTicks answers a count that only moves when
 *   the program sleeps (SDL_Delay adds the time asked for, without
 *   sleeping) and when it presents a frame (each buffer swap adds the
 *   script's frame step). A program that polls the clock without sleeping
 *   or presenting gets a millisecond per million polls, so that a busy wait
 *   ends the same way every time. Only the program's own calls on its main
 *   thread move the clock: SDL's calls from inside itself (waiting for the
 *   X server to let it grab the pointer, say) and calls from other threads
 *   (the audio thread) wait in real time and read the count without
 *   moving it, since how often they come depends on the machine's load.
 * - A GL fence that the program polls is waited for until the renderer
 *   has reached it (glClientWaitSync through SDL_GL_GetProcAddress): a
 *   program that sleeps between polls would otherwise sleep on the
 *   virtual clock for as long as the renderer takes.
 * - Frames are counted by buffer swaps (SDL_GL_SwapBuffers or
 *   eglSwapBuffers), from 0: frame k is the picture of the k-th swap.
 * - Input comes only from the script: SDL_PollEvent drops whatever the
 *   window system sends (SDL's quit event, which a terminate signal makes,
 *   passes), and hands out the script's key events of frame k in the polls
 *   before swap k.
 * - A screenshot line writes the picture of frame k, read back just before
 *   its swap, as a binary PPM file (rows from the top).
 *
 * The script is the file named by VK_SCRIPT, one command per line:
 *   step MS                   each swap advances the clock by MS (default 20)
 *   key FRAME NAME [CHAR]     press the key (SDL's key name, '_' for a
 *                             blank: "space", "return", "left_shift") typing
 *                             CHAR (a decimal code, or one character), and
 *                             release it in frame FRAME + 1
 *   down FRAME NAME [CHAR]    press it only
 *   up FRAME NAME             release it
 *   quit FRAME                SDL's quit event
 *   shot FRAME PATH           write the picture of that frame
 *   signal FRAME NUMBER       send the program that signal as the frame is
 *                             presented (15: terminate, 9: kill)
 *   wait FRAME PATH TEXT      hold the script at that frame until the file
 *                             PATH holds TEXT (the rest of the line): the
 *                             program runs on and the clock moves, but the
 *                             script's later frames wait, so that a program
 *                             can wait for another one (its log) to get
 *                             somewhere
 *   count FRAME PATH N TEXT   the same, until the file holds TEXT on N of
 *                             its lines (a line ends with its newline), so
 *                             that a script can wait for the n-th time a
 *                             program logs the same line
 *   align FRAME MS            after the swap of that frame the clock moves
 *                             on by at least MS, to a multiple of MS, so
 *                             that what follows starts at a known point of
 *                             the clock (waits for a frame's end are over)
 *   lockstep DIR COUNT SLACK  keep this program's clock in step with those of
 *                             the other programs of one run: each
 *                             publishes its clock in a file of its own
 *                             under DIR (named by its process number) and,
 *                             whenever its clock moves, waits until all
 *                             COUNT programs have published and no other
 *                             running one's clock is more than SLACK
 *                             milliseconds behind its own; a program that
 *                             has ended (or whose process is gone) holds
 *                             nobody back. The program with the lowest
 *                             clock never waits, so one always runs on;
 *                             load changes only how long the run takes,
 *                             never how far apart the clocks drift
 * Lines starting with '#' and blank lines are skipped. Without VK_SCRIPT
 * the library passes everything through to SDL.
 */
#define _GNU_SOURCE
#include <SDL.h>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

enum script_kind
{
	script_down,
	script_up,
	script_quit,
	script_shot,
	script_signal,
	script_wait,
	script_align
};

struct script_line
{
	enum script_kind kind;
	unsigned long frame;
	SDLKey sym;
	unsigned unicode;
	char *path;
	char *text;    /* wait: what the file must hold */
	long searched; /* wait: bytes of the file searched so far */
	int done;      /* wait: the text was found */
	unsigned long wanted; /* count: the lines that must hold the text */
	unsigned long found;  /* count: the lines found holding it so far */
	size_t order;  /* the place of the line in the file */
};

static struct
{
	int loaded;
	int active;
	uint32_t ticks;
	uint32_t step;
	unsigned long frame;
	unsigned long polls_since_advance;
	struct script_line *lines;
	size_t count;
	size_t next_event; /* first input line not yet handed out */
} vs;

typedef Uint32 (*get_ticks_fn)(void);
typedef void (*delay_fn)(Uint32);
typedef int (*poll_event_fn)(SDL_Event *);
typedef void (*gl_swap_fn)(void);
typedef unsigned (*egl_swap_fn)(void *, void *);
typedef char *(*key_name_fn)(SDLKey);
typedef SDL_Surface *(*video_surface_fn)(void);
typedef void (*read_pixels_fn)(int, int, int, int, unsigned, unsigned, void *);

static void *real(const char *name)
{
	void *f = dlsym(RTLD_NEXT, name);
	if (!f)
		f = dlsym(RTLD_DEFAULT, name);
	if (!f)
	{
		fprintf(stderr, "script: %s not found\n", name);
		abort();
	}
	return f;
}

/* The program's main thread: the one that loads this library. */
static pthread_t main_thread;

__attribute__((constructor)) static void remember_main_thread(void)
{
	main_thread = pthread_self();
}

/* The addresses of SDL's own code. */
static uintptr_t sdl_start, sdl_end;

static int find_sdl_code(struct dl_phdr_info *info, size_t size, void *base)
{
	(void)size;
	if ((void *)info->dlpi_addr != base)
		return 0;
	for (int i = 0; i < info->dlpi_phnum; ++i)
	{
		const ElfW(Phdr) *const h = &info->dlpi_phdr[i];
		if (h->p_type == PT_LOAD && (h->p_flags & PF_X))
		{
			sdl_start = info->dlpi_addr + h->p_vaddr;
			sdl_end = sdl_start + h->p_memsz;
		}
	}
	return 1;
}

/* Whether a call comes from the program itself on its main thread, and
 * not from SDL's code or another thread. */
static int program_call(const void *caller)
{
	if (!pthread_equal(pthread_self(), main_thread))
		return 0;
	if (!sdl_end)
	{
		Dl_info info;
		if (dladdr(real("SDL_Init"), &info))
			dl_iterate_phdr(find_sdl_code, info.dli_fbase);
		if (!sdl_end)
			sdl_start = sdl_end = 1;
	}
	const uintptr_t at = (uintptr_t)caller;
	return at < sdl_start || at >= sdl_end;
}

static void script_fail(const char *what, unsigned long line)
{
	fprintf(stderr, "script: line %lu: %s\n", line, what);
	exit(125);
}

static SDLKey key_of_name(const char *name, unsigned long line)
{
	char wanted[64];
	size_t n = strlen(name);
	if (n >= sizeof(wanted))
		script_fail("key name too long", line);
	for (size_t i = 0; i <= n; ++i)
		wanted[i] = name[i] == '_' ? ' ' : name[i];
	const key_name_fn key_name = (key_name_fn)real("SDL_GetKeyName");
	for (int k = SDLK_FIRST + 1; k < SDLK_LAST; ++k)
	{
		const char *const got = key_name((SDLKey)k);
		if (got && strcmp(got, wanted) == 0)
			return (SDLKey)k;
	}
	script_fail("unknown key name", line);
	return SDLK_UNKNOWN;
}

static int by_frame(const void *a, const void *b)
{
	const struct script_line *x = a, *y = b;
	if (x->frame != y->frame)
		return x->frame < y->frame ? -1 : 1;
	/* Keep the file's order within a frame. */
	return x->order < y->order ? -1 : x->order > y->order;
}

static void add_line(struct script_line l)
{
	struct script_line *const grown = realloc(vs.lines, (vs.count + 1) * sizeof(*vs.lines));
	if (!grown)
		abort();
	vs.lines = grown;
	l.order = vs.count;
	vs.lines[vs.count++] = l;
}

/* Clocks kept in step across the programs of a run. Each program's file
 * holds one 64-bit word, written and read as a whole through a shared
 * mapping: the clock in the low half, and the "ended" bit above it. */
#define LOCKSTEP_ENDED ((uint64_t)1 << 32)
#define LOCKSTEP_MAX_PEERS 64

struct lockstep_peer
{
	pid_t pid;
	const uint64_t *clock;
	int gone;
};

static struct
{
	char dir[1024];
	unsigned count;
	uint32_t slack;
	uint64_t *mine;
	struct lockstep_peer peers[LOCKSTEP_MAX_PEERS];
	unsigned found;
	int holding;
} ls;

static void *map_clock(const char *path, int writable)
{
	const int fd = open(path, writable ? O_RDWR : O_RDONLY);
	if (fd < 0)
		return NULL;
	void *const at = mmap(NULL, sizeof(uint64_t), writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
	close(fd);
	return at == MAP_FAILED ? NULL : at;
}

static void lockstep_publish(uint64_t word)
{
	if (ls.mine)
		__atomic_store_n(ls.mine, word, __ATOMIC_RELEASE);
}

static void lockstep_end(void)
{
	lockstep_publish(LOCKSTEP_ENDED | vs.ticks);
}

static void lockstep_join(const char *dir, unsigned count, uint32_t slack, unsigned long line)
{
	if (ls.mine)
		script_fail("a second lockstep line", line);
	if (strlen(dir) + 32 > sizeof(ls.dir))
		script_fail("lockstep directory name too long", line);
	strcpy(ls.dir, dir);
	ls.count = count;
	ls.slack = slack;
	/* Made whole under another name, so that a peer never maps a file
	 * shorter than the word. */
	char part[1100], path[1100];
	snprintf(part, sizeof(part), "%s/%ld.part", dir, (long)getpid());
	snprintf(path, sizeof(path), "%s/%ld", dir, (long)getpid());
	const int fd = open(part, O_RDWR | O_CREAT | O_TRUNC, 0644);
	if (fd < 0 || ftruncate(fd, sizeof(uint64_t)) != 0)
		script_fail("cannot make the lockstep clock file", line);
	close(fd);
	ls.mine = map_clock(part, 1);
	if (!ls.mine || rename(part, path) != 0)
		script_fail("cannot make the lockstep clock file", line);
	lockstep_publish(vs.ticks);
	atexit(lockstep_end);
}

/* The other programs' clock files that have appeared since the last look. */
static void lockstep_find_peers(void)
{
	DIR *const d = opendir(ls.dir);
	if (!d)
		return;
	for (const struct dirent *e; (e = readdir(d)) && ls.found < LOCKSTEP_MAX_PEERS;)
	{
		char *end = NULL;
		const long pid = strtol(e->d_name, &end, 10);
		if (end == e->d_name || *end || pid <= 0 || pid == (long)getpid())
			continue;
		int known = 0;
		for (unsigned i = 0; i < ls.found; ++i)
			known |= ls.peers[i].pid == (pid_t)pid;
		if (known)
			continue;
		char path[1400];
		snprintf(path, sizeof(path), "%s/%ld", ls.dir, pid);
		const uint64_t *const clock = map_clock(path, 0);
		if (clock)
			ls.peers[ls.found++] = (struct lockstep_peer){(pid_t)pid, clock, 0};
	}
	closedir(d);
}

/* Whether a process still runs: not gone, and not a zombie that its
 * parent has yet to reap. */
static int process_runs(pid_t pid)
{
	char path[64], text[512];
	snprintf(path, sizeof(path), "/proc/%ld/stat", (long)pid);
	FILE *const f = fopen(path, "r");
	if (!f)
		return 0;
	const size_t got = fread(text, 1, sizeof(text) - 1, f);
	fclose(f);
	text[got] = 0;
	const char *const close_paren = strrchr(text, ')');
	return close_paren && close_paren[1] == ' ' && close_paren[2] != 'Z' && close_paren[2] != 'X';
}

/* Publishes the clock and waits while this program is too far ahead. */
static void lockstep_hold(void)
{
	if (!ls.mine || ls.holding)
		return;
	ls.holding = 1;
	lockstep_publish(vs.ticks);
	for (unsigned round = 0;; ++round)
	{
		if (ls.found + 1 < ls.count)
			lockstep_find_peers();
		int hold = ls.found + 1 < ls.count;
		for (unsigned i = 0; i < ls.found; ++i)
		{
			struct lockstep_peer *const p = &ls.peers[i];
			if (p->gone)
				continue;
			const uint64_t word = __atomic_load_n(p->clock, __ATOMIC_ACQUIRE);
			if (word & LOCKSTEP_ENDED)
				p->gone = 1;
			else if ((uint64_t)(uint32_t)word + ls.slack < vs.ticks)
			{
				/* Looking into /proc costs more than a look at the clock. */
				if (round % 64 == 63 && !process_runs(p->pid))
					p->gone = 1;
				else
					hold = 1;
			}
		}
		if (!hold)
			break;
		const struct timespec nap = {0, 200000};
		nanosleep(&nap, NULL);
	}
	ls.holding = 0;
}

static void load_script(void)
{
	if (vs.loaded)
		return;
	vs.loaded = 1;
	vs.step = 20;
	const char *const path = getenv("VK_SCRIPT");
	if (!path || !*path)
		return;
	FILE *const f = fopen(path, "r");
	if (!f)
	{
		fprintf(stderr, "script: cannot open %s\n", path);
		exit(125);
	}
	vs.active = 1;
	char text[4096];
	unsigned long number = 0;
	while (fgets(text, sizeof(text), f))
	{
		++number;
		char command[16], a[1024] = "", b[4096] = "", c[64] = "";
		const int n = sscanf(text, "%15s %1023s %4095s %63s", command, a, b, c);
		if (n <= 0 || command[0] == '#')
			continue;
		if (strcmp(command, "lockstep") == 0)
		{
			char *count_end = NULL, *slack_end = NULL;
			const unsigned long count = strtoul(b, &count_end, 10);
			const unsigned long slack = strtoul(c, &slack_end, 10);
			if (n < 4 || count_end == b || *count_end || slack_end == c || *slack_end || count == 0)
				script_fail("lockstep needs a directory, a count and a slack", number);
			lockstep_join(a, (unsigned)count, (uint32_t)slack, number);
			continue;
		}
		struct script_line l = {0};
		char *end = NULL;
		l.frame = strtoul(a, &end, 10);
		if (n < 2 || end == a || *end)
			script_fail("a command needs a number", number);
		if (strcmp(command, "step") == 0)
		{
			vs.step = (uint32_t)l.frame;
			continue;
		}
		if (strcmp(command, "quit") == 0)
			l.kind = script_quit;
		else if (strcmp(command, "shot") == 0)
		{
			if (n < 3)
				script_fail("shot needs a file name", number);
			l.kind = script_shot;
			l.path = strdup(b);
		}
		else if (strcmp(command, "wait") == 0)
		{
			/* The text is the rest of the line after the path. */
			const char *at = strstr(text, b);
			if (n < 4 || !at)
				script_fail("wait needs a file name and a text", number);
			at += strlen(b);
			while (*at == ' ' || *at == '\t')
				++at;
			char *const wanted = strdup(at);
			wanted[strcspn(wanted, "\r\n")] = 0;
			l.kind = script_wait;
			l.path = strdup(b);
			l.text = wanted;
		}
		else if (strcmp(command, "count") == 0)
		{
			/* The text is the rest of the line after the number. */
			char *wanted_end = NULL;
			l.wanted = strtoul(c, &wanted_end, 10);
			const char *at = n < 4 ? NULL : strstr(text, b);
			if (at)
				at = strstr(at + strlen(b), c);
			if (!at || wanted_end == c || *wanted_end || l.wanted == 0)
				script_fail("count needs a file name, a number and a text", number);
			at += strlen(c);
			while (*at == ' ' || *at == '\t')
				++at;
			char *const wanted = strdup(at);
			wanted[strcspn(wanted, "\r\n")] = 0;
			if (!wanted[0])
				script_fail("count needs a file name, a number and a text", number);
			l.kind = script_wait;
			l.path = strdup(b);
			l.text = wanted;
		}
		else if (strcmp(command, "align") == 0)
		{
			if (n < 3 || strtoul(b, NULL, 10) == 0)
				script_fail("align needs a number of milliseconds", number);
			l.kind = script_align;
			l.unicode = (unsigned)strtoul(b, NULL, 10);
		}
		else if (strcmp(command, "signal") == 0)
		{
			if (n < 3)
				script_fail("signal needs a number", number);
			l.kind = script_signal;
			l.unicode = (unsigned)strtoul(b, NULL, 10);
		}
		else if (strcmp(command, "key") == 0 || strcmp(command, "down") == 0 || strcmp(command, "up") == 0)
		{
			if (n < 3)
				script_fail("a key command needs a key name", number);
			l.kind = command[0] == 'u' ? script_up : script_down;
			l.sym = key_of_name(b, number);
			if (n == 4)
				l.unicode = c[1] ? (unsigned)strtoul(c, NULL, 10) : (unsigned char)c[0];
			add_line(l);
			if (command[0] == 'k')
			{
				/* As a hand lifts it: in the next frame's polls,
				   where whatever the press brought to the front
				   (a menu, which clears the input pending when
				   it opens) takes the release. */
				l.kind = script_up;
				l.unicode = 0;
				++l.frame;
			}
			else
				continue;
		}
		else
			script_fail("unknown command", number);
		add_line(l);
	}
	fclose(f);
	qsort(vs.lines, vs.count, sizeof(*vs.lines), by_frame);
}

/* Only the main thread moves the count; other threads read it. */
static void advance(uint32_t ms)
{
	__atomic_store_n(&vs.ticks, vs.ticks + ms, __ATOMIC_RELAXED);
	vs.polls_since_advance = 0;
	lockstep_hold();
}

Uint32 SDL_GetTicks(void)
{
	if (!pthread_equal(pthread_self(), main_thread))
		return vs.active ? __atomic_load_n(&vs.ticks, __ATOMIC_RELAXED) : ((get_ticks_fn)real("SDL_GetTicks"))();
	load_script();
	if (!vs.active)
		return ((get_ticks_fn)real("SDL_GetTicks"))();
	if (program_call(__builtin_return_address(0)) && ++vs.polls_since_advance >= 1000000)
		advance(1);
	return vs.ticks;
}

void SDL_Delay(Uint32 ms)
{
	if (pthread_equal(pthread_self(), main_thread))
		load_script();
	if (!vs.active || !program_call(__builtin_return_address(0)))
	{
		((delay_fn)real("SDL_Delay"))(ms);
		return;
	}
	advance(ms);
}

int SDL_PollEvent(SDL_Event *event)
{
	load_script();
	const poll_event_fn poll = (poll_event_fn)real("SDL_PollEvent");
	if (!vs.active)
		return poll(event);
	SDL_Event e;
	while (poll(&e))
		if (e.type == SDL_QUIT)
		{
			if (event)
				*event = e;
			return 1;
		}
	while (vs.next_event < vs.count && vs.lines[vs.next_event].frame <= vs.frame)
	{
		const struct script_line *const l = &vs.lines[vs.next_event];
		if (l->kind == script_shot || l->kind == script_signal || l->kind == script_wait || l->kind == script_align)
		{
			++vs.next_event;
			continue;
		}
		/* Asked whether an event waits: the next poll takes it. */
		if (!event)
			return 1;
		++vs.next_event;
		memset(event, 0, sizeof(*event));
		if (l->kind == script_quit)
			event->type = SDL_QUIT;
		else
		{
			const int down = l->kind == script_down;
			event->key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
			event->key.state = down ? SDL_PRESSED : SDL_RELEASED;
			event->key.keysym.sym = l->sym;
			event->key.keysym.unicode = (Uint16)l->unicode;
		}
		return 1;
	}
	return 0;
}

typedef unsigned (*client_wait_sync_fn)(void *, unsigned, uint64_t);
typedef void *(*get_proc_address_fn)(const char *);
static client_wait_sync_fn real_client_wait_sync;

/* GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED */
static unsigned client_wait_sync_whole(void *sync, unsigned flags, uint64_t timeout)
{
	(void)timeout;
	return real_client_wait_sync(sync, flags | 1u, UINT64_MAX);
}

void *SDL_GL_GetProcAddress(const char *proc)
{
	void *const f = ((get_proc_address_fn)real("SDL_GL_GetProcAddress"))(proc);
	load_script();
	if (vs.active && f && strcmp(proc, "glClientWaitSync") == 0)
	{
		real_client_wait_sync = (client_wait_sync_fn)f;
		return (void *)client_wait_sync_whole;
	}
	return f;
}

/* The picture about to be presented, as a PPM file. */
static void write_shot(const char *path)
{
	const video_surface_fn surface = (video_surface_fn)real("SDL_GetVideoSurface");
	const SDL_Surface *const s = surface();
	if (!s)
	{
		fprintf(stderr, "script: no screen for %s\n", path);
		return;
	}
	const int w = s->w, h = s->h;
	unsigned char *const rgba = malloc((size_t)w * h * 4);
	if (!rgba)
		abort();
	const read_pixels_fn read_pixels = (read_pixels_fn)real("glReadPixels");
	/* GL_RGBA, GL_UNSIGNED_BYTE: the one format every GL and GL ES reads. */
	read_pixels(0, 0, w, h, 0x1908, 0x1401, rgba);
	char temporary[4200];
	snprintf(temporary, sizeof(temporary), "%s.part", path);
	FILE *const f = fopen(temporary, "wb");
	if (f)
	{
		fprintf(f, "P6\n%d %d\n255\n", w, h);
		for (int y = h - 1; y >= 0; --y)
			for (int x = 0; x < w; ++x)
				fwrite(rgba + ((size_t)y * w + x) * 4, 1, 3, f);
		if (fclose(f) == 0)
			rename(temporary, path);
	}
	free(rgba);
}

/* Before the swap of the current frame: its screenshots; after it: the
 * clock's frame step and the next frame. */
static void before_swap(void)
{
	load_script();
	if (!vs.active)
		return;
	/* A frame held by a wait is presented again and again: its shots and
	 * signals come with its first picture only. */
	static unsigned long fired = (unsigned long)-1;
	if (fired == vs.frame)
		return;
	fired = vs.frame;
	for (size_t i = 0; i < vs.count; ++i)
		if (vs.lines[i].kind == script_shot && vs.lines[i].frame == vs.frame)
			write_shot(vs.lines[i].path);
	for (size_t i = 0; i < vs.count; ++i)
		if (vs.lines[i].kind == script_signal && vs.lines[i].frame == vs.frame)
			kill(getpid(), (int)vs.lines[i].unicode);
}

/* Whether the file of a wait line holds its text yet: the part read
 * before is not searched again, but for an overlap of the text's length. */
static int wait_found(struct script_line *l)
{
	if (l->done)
		return 1;
	FILE *const f = fopen(l->path, "rb");
	if (!f)
		return 0;
	const long overlap = (long)strlen(l->text);
	long from = l->searched - overlap;
	if (from < 0)
		from = 0;
	char buf[65536 + 1];
	if (fseek(f, from, SEEK_SET) == 0)
		for (;;)
		{
			const size_t got = fread(buf, 1, sizeof(buf) - 1, f);
			if (got == 0)
				break;
			buf[got] = 0;
			/* A zero byte in the file ends the search of this piece only. */
			for (size_t i = 0; i < got; i += strlen(buf + i) + 1)
				if (strstr(buf + i, l->text))
					l->done = 1;
			l->searched = from + (long)got;
			if (l->done || got < sizeof(buf) - 1)
				break;
			from = l->searched - overlap;
			if (fseek(f, from, SEEK_SET) != 0)
				break;
		}
	fclose(f);
	return l->done;
}

/* Whether the file of a count line holds its text on as many lines as
 * it asks: only whole lines are searched, each once, so that a line the
 * program is still writing is counted once it is whole. */
static int count_found(struct script_line *l)
{
	if (l->done)
		return 1;
	FILE *const f = fopen(l->path, "rb");
	if (!f)
		return 0;
	char buf[65536 + 1];
	while (!l->done && fseek(f, l->searched, SEEK_SET) == 0)
	{
		const size_t got = fread(buf, 1, sizeof(buf) - 1, f);
		size_t whole = got;
		while (whole > 0 && buf[whole - 1] != '\n')
			--whole;
		/* A line longer than the buffer is taken as it is. */
		if (whole == 0 && got == sizeof(buf) - 1)
			whole = got;
		if (whole == 0)
			break;
		buf[whole] = 0;
		for (size_t line = 0; line < whole;)
		{
			size_t end = line;
			while (end < whole && buf[end] != '\n')
				++end;
			buf[end] = 0;
			/* A zero byte in a line ends the search of that line. */
			if (strstr(buf + line, l->text) && ++l->found >= l->wanted)
				l->done = 1;
			line = end + 1;
		}
		l->searched += (long)whole;
	}
	fclose(f);
	return l->done;
}

/* A held script: a wait line at this frame whose text is not there yet. */
static int held(void)
{
	for (size_t i = 0; i < vs.count; ++i)
		if (vs.lines[i].kind == script_wait && vs.lines[i].frame == vs.frame && !(vs.lines[i].wanted ? count_found(&vs.lines[i]) : wait_found(&vs.lines[i])))
			return 1;
	return 0;
}

static void after_swap(void)
{
	if (!vs.active)
		return;
	const unsigned long shown = vs.frame;
	if (!held())
		++vs.frame;
	advance(vs.step);
	if (shown != vs.frame)
		for (size_t i = 0; i < vs.count; ++i)
			if (vs.lines[i].kind == script_align && vs.lines[i].frame == shown)
				advance(2 * vs.lines[i].unicode - vs.ticks % vs.lines[i].unicode);
}

void SDL_GL_SwapBuffers(void)
{
	before_swap();
	((gl_swap_fn)real("SDL_GL_SwapBuffers"))();
	after_swap();
}

unsigned eglSwapBuffers(void *display, void *surface)
{
	before_swap();
	const unsigned r = ((egl_swap_fn)real("eglSwapBuffers"))(display, surface);
	after_swap();
	return r;
}
