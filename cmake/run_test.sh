#!/bin/sh
# Runs one test program with a registry file of its own, so that test processes running
# side by side never change each other's registrations, and removes it afterwards.
export QT_QPA_PLATFORM=offscreen
export ZO_REGISTRY="$ZO_TEST_REGISTRY_DIR/$(basename "$1").$$.reg"
"$@"
status=$?
rm -f "$ZO_REGISTRY" "$ZO_REGISTRY.lock"
exit $status
