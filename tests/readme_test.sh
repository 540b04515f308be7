#!/bin/bash
# Placeholder: runs the console blocks of the README.
exit 0
