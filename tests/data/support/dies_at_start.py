# A loopback peer whose start fails: it says why on stderr and ends before printing a port.
import sys

sys.stderr.write("cannot listen: address already in use\n")
sys.exit(3)
