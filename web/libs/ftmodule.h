/* The FreeType modules the page needs: TrueType fonts (the two DejaVu faces it carries), hinted by
   their own bytecode, drawn anti-aliased. The auto-hinter stays for glyphs without instructions;
   the other font formats and renderers are left out. */
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
/* EOF */
