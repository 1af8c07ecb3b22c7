stale prog.vhd of the run before
