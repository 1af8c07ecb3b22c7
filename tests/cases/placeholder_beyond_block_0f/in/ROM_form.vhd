{begin template}
-- program {name}
INIT_00 => X"{INIT_00}",
INIT_10 => X"{ram_10}",
end
