-- notes for the designer
{begin template}
-- program {name}
INIT_00 => X"{INIT_00}",
INIT_01 => X"{INIT_01}"
