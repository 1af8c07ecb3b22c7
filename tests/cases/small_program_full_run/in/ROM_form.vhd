-- {name} preamble, not copied {INIT_00}
{begin template}
-- ROM for {name}

package {name}_rom is
  constant INIT_00 : string := "{INIT_00}";
  constant INIT_01 : string := "{INIT_01}";  -- {name} {INIT_00} {INIT_01}
end package;