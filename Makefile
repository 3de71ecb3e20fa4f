# Quick start: `make dist` builds the launcher packages and the Windows setup, `make test` runs
# every test. `make dist RUFFLE_EXE=/path/to/ruffle.exe RUFFLE_LINUX=/path/to/ruffle` puts the
# player into the packages; `SIGN_CERT=cert.pem SIGN_KEY=key.pem` signs the Windows programs. `make run` opens the Linux launcher on this desktop against the development game
# server (RUFFLE_LINUX=/path/to/ruffle for the real player). `make test-<preset>` runs one preset's
# tests; `linux` is the Linux launcher with its tests under Xvfb servers of their own.
SHELL := /bin/bash
PRESETS := native native-asan native-tsan windows linux

.PHONY: deps test dist bench fuzz format clean $(addprefix test-,$(PRESETS)) test-page test-fuzz \
	test-format test-api run soak

deps:
	@scripts/install-deps.sh

test: deps
	@$(MAKE) --no-print-directory test-format $(addprefix test-,$(PRESETS)) test-page test-api test-fuzz

$(addprefix test-,$(PRESETS)): test-%:
	cmake --preset $* >/dev/null
	cmake --build --preset $*
	ctest --preset $*

run: deps
	RUFFLE_LINUX="$(RUFFLE_LINUX)" scripts/run-linux.sh

# The sources as clang-format leaves them; `make format` formats them.
test-format:
	scripts/format.sh --check

format: deps
	scripts/format.sh

# The page in headless Chromium.
test-page:
	scripts/test-page.sh

# The game server API document: linted, and the development game server's answers checked against it.
test-api:
	scripts/test-api.sh

# A short pass of every fuzz target; `make fuzz` runs each for a minute.
test-fuzz:
	scripts/fuzz.sh 10

fuzz: deps
	scripts/fuzz.sh $(or $(SECONDS_PER_TARGET),60)

dist: deps
	scripts/make-dist.sh

# The bridge; the Windows launcher's start to the page handed to the browser against a minimal
# WebView2 host, under Wine with the stand-in runtime (bench/window_start/run.sh); then the Linux
# launcher as the packages ship it (the `linux` preset's): its start to the page's first message
# against a minimal WebKitGTK program, and its memory (bench/linux/run.sh).
bench: deps
	cmake --preset bench >/dev/null
	cmake --build --preset bench
	cmake --preset windows >/dev/null
	cmake --build --preset windows --target Quellmar webview2_standin
	cmake --preset linux >/dev/null
	cmake --build --preset linux --target quellmar
	build/bench/bench/bridge_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
	bench/window_start/run.sh build/windows
	bench/linux/run.sh

# Both launchers for MINUTES each (30 by default) under chaos: the Linux launcher as packed and once
# more built with AddressSanitizer and UBSan (SANITIZER_MINUTES, as long by default), the Windows
# launcher under Wine; reports in build/soak/ (scripts/soak/run.sh). SEED=N repeats a run's choices,
# ONLY=linux|linux-asan|windows runs one. A short pass of each runs with make test.
soak: deps
	scripts/soak/run.sh --minutes $(or $(MINUTES),30) $(if $(SANITIZER_MINUTES),--sanitizer-minutes $(SANITIZER_MINUTES)) \
		$(if $(SEED),--seed $(SEED)) $(if $(ONLY),--only $(ONLY))

clean:
	rm -rf build dist
