# make run   - install what is missing, build, start App.Tarvondo
# make test  - install what is missing, build with sanitizers, run every test
# make bench - build optimised and run the benchmarks
.PHONY: run test bench deps ostravelkin clean

JOBS ?= $(shell nproc)
WERROR := $(if $(CI),ON,OFF)
TEST_DIR := build/test
REL_DIR := build/release

deps:
	@bash scripts/install-deps.sh

# As root the tests run programs as other accounts: a folder of root's on the way that they cannot pass
# is passed in the suite's own mount namespace (said before the build, where a folder stops them).
test: deps
	@bash scripts/root-passage.sh --everyone . -- true
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTV_SANITIZE=ON -DTV_WERROR=$(WERROR) -DTV_TESTS=ON >/dev/null
	@cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && bash "$(CURDIR)/scripts/root-passage.sh" --everyone "$(CURDIR)" -- ctest --output-on-failure -j $(JOBS)

$(REL_DIR)/build.ninja:
	@cmake -S . -B $(REL_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTV_TESTS=OFF -DTV_BENCH=ON >/dev/null

run: deps $(REL_DIR)/build.ninja
	@cmake --build $(REL_DIR) -j $(JOBS) --target App.Tarvondo sample-backend
	@bash scripts/tarvondo.sh $(REL_DIR)/sales/shell/App.Tarvondo $(REL_DIR)/tools/sample-backend

ostravelkin: deps $(REL_DIR)/build.ninja
	@cmake --build $(REL_DIR) -j $(JOBS) --target Ostravelkin sample-erp
	@OSTRAVELKIN_DIR="$(OSTRAVELKIN_DIR)" bash scripts/ostravelkin.sh $(REL_DIR)/mail/app/Ostravelkin $(REL_DIR)/tools/sample-erp $(ARGS)

bench: deps $(REL_DIR)/build.ninja
	@cmake --build $(REL_DIR) -j $(JOBS)
	@bash scripts/bench.sh $(REL_DIR)/bench

clean:
	rm -rf build
