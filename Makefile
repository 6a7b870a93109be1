# The two commands of the README: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
SCREENSHOT ?= $(BUILD)/tessara-home.png

.PHONY: setup configure game build run test test-repeat test-sanitize fuzz fuzz-ci clean server cluster cluster-stop \
	web web-deps web-serve web-serve-stop

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null

# The game alone, with its packaged content: what `make run` needs, no test or benchmark.
game: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tessara

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: game
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		$(BUILD)/bin/tessara $(ARGS); \
	else \
		echo "No display found: running the game headless, home screen written to $(SCREENSHOT)"; \
		$(BUILD)/bin/tessara --headless --frames 300 --screenshot $(SCREENSHOT) $(ARGS); \
	fi

test: build
	@cd $(BUILD) && ctest --no-tests=error --output-on-failure -j $(JOBS)

# Every test program whole, twice, in a shuffled order: a test that leans on another's state or on
# state left from its own first run fails here.
test-repeat: build
	@bash scripts/test-repeat.sh $(BUILD)/bin $(JOBS)

test-sanitize: setup
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSARA_SANITIZE=ON -DTESSARA_BENCH=OFF > /dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 ctest --no-tests=error --output-on-failure -j $(JOBS)

# The browser build in headless Chromium (Debian's chromium, or the one TESSARA_CHROMIUM names): the
# page served on loopback, the home screen, level 1 solved with the mouse, the progress kept over a
# reload, the share link, a page served without isolation saying why it cannot start, and the web
# HTTP client's check page against the test's loopback server.
.PHONY: test-web
test-web: web
	@$(WEB_ENV) cmake --build $(WEB_BUILD)/game -j $(WEB_JOBS) --target web_http_check
	@cd tests/web && npm ci --no-audit --no-fund --loglevel=error
	@node tests/web/run.mjs $(WEB_BUILD)

# Every fuzz target for FUZZ_SECONDS on its seed corpus (clang, libFuzzer, ASan + UBSan).
fuzz: setup
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DTESSARA_FUZZ=ON -DTESSARA_TESTS=OFF -DTESSARA_BENCH=OFF -DTESSARA_FUZZ_SECONDS=$(FUZZ_SECONDS) > /dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@cd $(FUZZ_BUILD) && ctest --no-tests=error --output-on-failure -V -j $(JOBS) | grep -E "inputs in|failed|Test +#|tests passed|tests failed"

# The short run that CI does.
fuzz-ci:
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=20

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)

# The game's own server on the embedded store, with the repository's content published.
# Point the game at it with: make run ARGS="--server http://127.0.0.1:8088/tessara/"
SERVER_PORT ?= 8088
SERVER_DB ?= $(BUILD)/server.sqlite
server: build
	@$(BUILD)/bin/tessara-server publish content --db $(SERVER_DB)
	@echo "Game: make run ARGS=\"--server http://127.0.0.1:$(SERVER_PORT)/tessara/\""
	@TESSARA_RECEIPT_KEY="$${TESSARA_RECEIPT_KEY:-$$(sed -n 's/.*"store_receipt_key": *"\([^"]*\)".*/\1/p' resources/settings.json)}" \
		$(BUILD)/bin/tessara-server --db $(SERVER_DB) --port $(SERVER_PORT) $(SERVER_ARGS)

# Three instances on a throwaway PostgreSQL cluster behind nginx, all on loopback; see docs/server.md.
# The game against it: make run ARGS="--server http://127.0.0.1:8090/tessara/"
cluster: build
	@BUILD=$(BUILD) bash scripts/cluster.sh start

cluster-stop:
	@BUILD=$(BUILD) bash scripts/cluster.sh stop

# The game in a browser: the libraries from Debian's sources (scripts/web-deps.sh, once), the
# desktop specpack that packs the tables, then the page WEB_BUILD/tessara.html with its .js, .wasm
# and .data. WEB_THREADS=OFF builds it without threads. See README "Play in a browser".
WEB_BUILD ?= build-web
WEB_JOBS ?= $(JOBS)
WEB_THREADS ?= ON
WEB_DIR = $(abspath $(WEB_BUILD))
WEB_ENV = EM_CONFIG=$(WEB_DIR)/emscripten.config

web-deps: setup
	@WEB_BUILD=$(WEB_BUILD) JOBS=$(WEB_JOBS) bash scripts/web-deps.sh

WEB_OPTIONS = -DCMAKE_BUILD_TYPE=MinSizeRel -DTESSARA_WEB_PREFIX=$(WEB_DIR)/prefix -DTESSARA_WEB_OUT=$(WEB_DIR) \
	-DTESSARA_WEB_THREADS=$(WEB_THREADS) -DTESSARA_HOST_SPECPACK=$(WEB_DIR)/host/bin/specpack

# Each build folder is configured once (and again when its options change), so a `make web` with
# nothing new costs no emcmake run.
web: web-deps
	@[ -f $(WEB_BUILD)/host/build.ninja ] || \
		cmake -S . -B $(WEB_BUILD)/host -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARA_TESTS=OFF -DTESSARA_BENCH=OFF > /dev/null
	@cmake --build $(WEB_BUILD)/host -j $(WEB_JOBS) --target specpack
	@if [ "$$(cat $(WEB_BUILD)/game/options 2>/dev/null)" != "$(WEB_OPTIONS)" ]; then \
		$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD)/game -G Ninja $(WEB_OPTIONS) > /dev/null && \
		echo "$(WEB_OPTIONS)" > $(WEB_BUILD)/game/options; fi
	@$(WEB_ENV) cmake --build $(WEB_BUILD)/game -j $(WEB_JOBS) --target tessara
	@echo "Page: $(WEB_BUILD)/tessara.html (make web-serve serves it)"

# The page and the game server on one loopback origin (nginx, with the headers a build with
# threads needs): http://127.0.0.1:$(WEB_PORT)/tessara.html. Stop with make web-serve-stop.
WEB_PORT ?= 8095
web-serve: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tessara-server
	@BUILD=$(BUILD) WEB_BUILD=$(WEB_BUILD) WEB_PORT=$(WEB_PORT) bash scripts/web-serve.sh start

web-serve-stop:
	@BUILD=$(BUILD) WEB_BUILD=$(WEB_BUILD) WEB_PORT=$(WEB_PORT) bash scripts/web-serve.sh stop
