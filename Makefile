# make run    installs what is missing, builds and starts the editor
# make test   installs what is missing, builds and runs every test suite
# make bench  runs the benchmarks

BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test setup build test-cpp test-web test-e2e bench clean

setup:
	@bash scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/pavix $(ARGS)

test: build
	@status=0; \
	$(MAKE) --no-print-directory test-cpp || status=1; \
	$(MAKE) --no-print-directory test-web || status=1; \
	$(MAKE) --no-print-directory test-e2e || status=1; \
	exit $$status

test-cpp:
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The type check, the logic tests (node alone) and the page tests (Chromium).
test-web:
	@cd web && npm run --silent typecheck && npm test --silent && npm run --silent test:page

# FILES="save-dialog.test.mjs ..." runs only those files of tests/e2e.
test-e2e:
	@bash tests/e2e/run.sh $(BUILD) $(FILES)

bench: build
	@bash bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
